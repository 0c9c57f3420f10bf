// Scripts describe a simulated bus for separate processes (USBSIM_SCRIPT). One item per line:
//   latency_us N | timeout_cap_ms N | hotplug 0|1
//   router bus=B port=P address=A [suit=N rate=HZ kind=K short=0|1 flags=F battery=B nodes=MASK
//          quat=w,x,y,z ack=now|never|refuse|after:K idle=timeout|empty
//          motion=still|stand|walk|armswing stand_s=SECONDS calibration=answer|ignore]
//   plate bus=B port=P address=A
//   device bus=B port=P address=A vendor=V product=P
// Any device line may add plug_after_ms=T (it appears T ms after the bus is first used) and
// unplug_after_ms=T (it goes then); two lines at one place describe a re-plug.
//   fault bus=B port=P address=A [at_ms=T] [in=E] [out=E] [count=N] [open=E|none] [claim=E|none]
// gives the device plugged at that place then (T ms after the bus is first used, at once
// without at_ms) the faults of the C interface: its next N (default 1) IN or OUT transfers fail
// with E, or opening or claiming it fails with E until a later line says none. E is libusb's
// error name without its prefix, in any case (pipe, io, no_device, access, busy, ...).
// Numbers may be decimal or 0x hexadecimal; '#' starts a comment.
#include "MotionLibrary.h"
#include "SimTimeline.h"
#include "UsbSim.h"

#include <libusb.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Locale-independent: the script means the same under any LC_NUMERIC.
bool toNumber(const std::string &text, double &out)
{
    const char *first = text.data();
    const char *last = first + text.size();
    // from_chars does not take the 0x prefix, so it is skipped by hand. "0x1F" gives 31, and a
    // bare "0x" fails because no digits follow.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        unsigned long long v = 0;
        const auto r = std::from_chars(first + 2, last, v, 16);
        out = double(v);
        return r.ec == std::errc() && r.ptr == last && last != first + 2;
    }
    const auto r = std::from_chars(first, last, out);
    // The whole text has to be used up: "12ms" fails since parsing stops at the m, and empty text
    // fails too.
    return r.ec == std::errc() && r.ptr == last && last != first;
}

// One script line split into words: "router bus=1 port=2" gives the item "router" and two keys.
// When a key is repeated, the last value wins.
struct Line
{
    std::string item;
    std::map<std::string, std::string> keys;
    std::string value; // the single argument of a setting
};

bool fail(const char *path, int number, const std::string &why)
{
    std::fprintf(stderr, "usbsim: %s:%d: %s\n", path, number, why.c_str());
    return false;
}

// A missing key is no error: it gives the fallback and true. Only a key that is present but
// malformed gives false, so callers can chain these calls with || and report once.
bool number(const Line &l, const char *key, double fallback, double &out)
{
    const auto it = l.keys.find(key);
    if (it == l.keys.end()) {
        out = fallback;
        return true;
    }
    return toNumber(it->second, out);
}

// LIBUSB_ERROR_PIPE for "pipe" and so on; "none" is 0.
bool toError(std::string text, int &error)
{
    static const std::map<std::string, int> names = {
        {"none", 0},
        {"io", LIBUSB_ERROR_IO},
        {"invalid_param", LIBUSB_ERROR_INVALID_PARAM},
        {"access", LIBUSB_ERROR_ACCESS},
        {"no_device", LIBUSB_ERROR_NO_DEVICE},
        {"not_found", LIBUSB_ERROR_NOT_FOUND},
        {"busy", LIBUSB_ERROR_BUSY},
        {"timeout", LIBUSB_ERROR_TIMEOUT},
        {"overflow", LIBUSB_ERROR_OVERFLOW},
        {"pipe", LIBUSB_ERROR_PIPE},
        {"interrupted", LIBUSB_ERROR_INTERRUPTED},
        {"no_mem", LIBUSB_ERROR_NO_MEM},
        {"not_supported", LIBUSB_ERROR_NOT_SUPPORTED},
        {"other", LIBUSB_ERROR_OTHER},
    };
    // The table is in lower case, so the by-value copy is lowered before the search. The cast is
    // needed because tolower is undefined for negative char values.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto it = names.find(text);
    if (it == names.end())
        return false;
    error = it->second;
    return true;
}

// The whole line is checked before anything is injected or scheduled, so a bad fault line has no
// partial effect.
bool applyFault(const Line &l, std::string &why)
{
    double busNumber, port, address, atMs, count;
    if (!number(l, "bus", 1, busNumber) || !number(l, "port", 1, port) || !number(l, "address", 1, address)
        || !number(l, "at_ms", 0, atMs) || !number(l, "count", 1, count) || count < 1) {
        why = "bad bus, port, address, at_ms or count";
        return false;
    }
    struct Fault
    {
        const char *key;
        bool lasting; // stays until cleared with none, instead of hitting `count` transfers
        // One signature for all four rows lets the injection loop treat them alike; the lasting
        // faults use small lambdas that drop the count.
        int (*apply)(int id, int error, int count);
        int error;
        bool given;
    };
    Fault faults[] = {
        {"in", false, &usbsim_inject_in_error, 0, false},
        {"out", false, &usbsim_inject_out_error, 0, false},
        {"open", true, [](int id, int error, int) { return usbsim_set_open_error(id, error); }, 0, false},
        {"claim", true, [](int id, int error, int) { return usbsim_set_claim_error(id, error); }, 0, false},
    };
    bool any = false;
    for (Fault &f : faults) {
        const auto it = l.keys.find(f.key);
        if (it == l.keys.end())
            continue;
        // "none" is error 0, which only a lasting fault can use, to clear itself: open=none is
        // accepted, in=none is refused.
        if (!toError(it->second, f.error) || (f.error == 0 && !f.lasting)) {
            why = "unknown error '" + it->second + "' for " + f.key;
            return false;
        }
        f.given = any = true;
    }
    if (!any) {
        why = "a fault needs in=, out=, open= or claim=";
        return false;
    }
    const uint8_t place[3] = {uint8_t(busNumber), uint8_t(port), uint8_t(address)};
    // Captures copies, because with at_ms this runs after applyFault has returned. The device is
    // looked up when the fault fires, so it hits whatever is plugged at that place then, including
    // a device that came after the script was read.
    auto inject = [place, faults, count] {
        const int id = usbsim_find_device(place[0], place[1], place[2]);
        // An empty place is only reported and the script still loads. A fault without at_ms
        // therefore has to follow the line that plugs its device.
        if (id < 0) {
            std::fprintf(stderr, "usbsim: fault at %d/%d/%d: no device there\n", place[0], place[1], place[2]);
            return;
        }
        // One line can set several faults: "in=pipe count=3 open=busy" queues pipe errors for
        // three IN transfers and makes opening fail as busy.
        for (const Fault &f : faults)
            if (f.given)
                f.apply(id, f.error, int(count));
    };
    if (atMs > 0)
        SimTimeline::instance().at(std::chrono::milliseconds(int64_t(atMs)), inject);
    else
        inject();
    return true;
}

// Called twice for a router: first with id -1 to check the line, then with the real id when the
// device is plugged. Without suit= the other suit keys are not read.
bool applyRouter(int id, const Line &l, std::string &why)
{
    if (!l.keys.count("suit"))
        return true;
    usbsim_suit suit;
    double suitNumber = 0, rate = 0;
    if (!number(l, "suit", 0, suitNumber) || !number(l, "rate", 60, rate)) {
        why = "bad suit or rate";
        return false;
    }
    // The defaults have to be filled in first, because flags, battery and stand_s fall back to
    // them below. Missing kind, short and nodes fall back to 0 instead.
    usbsim_default_suit(&suit, uint32_t(suitNumber), rate);
    double kind, shortForm, flags, battery, nodes, standSeconds;
    if (!number(l, "kind", 0, kind) || !number(l, "short", 0, shortForm) || !number(l, "flags", suit.flags, flags)
        || !number(l, "battery", suit.battery, battery) || !number(l, "nodes", 0, nodes)
        || !number(l, "stand_s", suit.stand_s, standSeconds) || standSeconds < 0) {
        why = "bad suit field";
        return false;
    }
    suit.stand_s = standSeconds;
    if (l.keys.count("motion")) {
        static const std::map<std::string, int> motions = {{"still", USBSIM_MOTION_STILL},
                                                           {"stand", USBSIM_MOTION_STAND},
                                                           {"walk", USBSIM_MOTION_WALK},
                                                           {"armswing", USBSIM_MOTION_ARMSWING}};
        const auto motion = motions.find(l.keys.at("motion"));
        if (motion == motions.end()) {
            why = "unknown motion";
            return false;
        }
        suit.motion = motion->second;
        // Asking for the sampler loads the motion library during the check, so a missing library
        // fails the script line and not the moving suit later. A still suit does not need it.
        if (suit.motion != USBSIM_MOTION_STILL && !MotionLibrary::sampler()) {
            why = "no suit motions in this build";
            return false;
        }
    }
    if (l.keys.count("calibration")) {
        const std::string &answer = l.keys.at("calibration");
        if (answer != "answer" && answer != "ignore") {
            why = "calibration is answer or ignore";
            return false;
        }
        suit.calibration_ignored = answer == "ignore";
    }
    suit.kind = uint8_t(kind);
    suit.short_form = uint8_t(shortForm);
    suit.flags = uint16_t(flags);
    suit.battery = uint8_t(battery);
    suit.node_mask = uint32_t(nodes);
    if (l.keys.count("quat")) {
        double q[4];
        std::istringstream parts(l.keys.at("quat"));
        std::string part;
        int n = 0;
        while (std::getline(parts, part, ',') && n < 4 && toNumber(part, q[n]))
            ++n;
        if (n != 4 || std::getline(parts, part, ',')) {
            why = "quat needs w,x,y,z";
            return false;
        }
        // The one quaternion in the script is given to every node of the suit.
        for (auto &node : suit.quat)
            for (int i = 0; i < 4; ++i)
                node[i] = float(q[i]);
    }
    usbsim_set_suit(id, &suit);
    if (l.keys.count("ack")) {
        // Only "after:K" carries a number: the prefix is six characters long, so "after:3" passes
        // 3. The other policies pass 1.
        const std::string ack = l.keys.at("ack");
        if (ack == "now")
            usbsim_set_ack(id, USBSIM_ACK_NOW, 1);
        else if (ack == "never")
            usbsim_set_ack(id, USBSIM_ACK_NEVER, 1);
        else if (ack == "refuse")
            usbsim_set_ack(id, USBSIM_ACK_REFUSE, 1);
        else if (ack.rfind("after:", 0) == 0)
            usbsim_set_ack(id, USBSIM_ACK_AFTER_K, std::atoi(ack.c_str() + 6));
        else {
            why = "unknown ack policy";
            return false;
        }
    }
    if (l.keys.count("idle"))
        usbsim_set_idle(id, l.keys.at("idle") == "empty" ? USBSIM_IDLE_EMPTY : USBSIM_IDLE_TIMEOUT);
    return true;
}

// Faults and bus settings are handled first and return, so what is left describes a device. On
// false, `why` holds the reason that usbsim_load_script prints with the line number.
bool applyLine(const Line &l, std::string &why)
{
    if (l.item == "fault")
        return applyFault(l, why);
    if (l.item == "latency_us" || l.item == "timeout_cap_ms" || l.item == "hotplug") {
        double v = 0;
        // A setting without its argument leaves value empty, which toNumber refuses.
        if (!toNumber(l.value, v)) {
            why = "needs a number";
            return false;
        }
        if (l.item == "latency_us")
            usbsim_set_latency_us(unsigned(v));
        else if (l.item == "timeout_cap_ms")
            usbsim_set_timeout_cap_ms(unsigned(v));
        else
            usbsim_set_hotplug_supported(v != 0);
        return true;
    }
    // A line without a place lands on bus 1, port 1, address 1. The default vendor serves routers
    // and plates; a device line replaces it, with 0 when vendor= is missing.
    double busNumber, port, address, vendor = USBSIM_VENDOR, product = 0;
    if (!number(l, "bus", 1, busNumber) || !number(l, "port", 1, port) || !number(l, "address", 1, address)) {
        why = "bad bus, port or address";
        return false;
    }
    if (l.item == "router")
        product = USBSIM_PRODUCT_ROUTER;
    else if (l.item == "plate")
        product = USBSIM_PRODUCT_PLATE;
    else if (l.item == "device") {
        if (!number(l, "vendor", 0, vendor) || !number(l, "product", 0, product)) {
            why = "bad vendor or product";
            return false;
        }
    } else {
        why = "unknown item '" + l.item + "'";
        return false;
    }
    // An unplug time of -1 stands for staying plugged: it is below any plug time from 0 up, so the
    // test in `plug` skips it.
    double plugAfter = 0, unplugAfter = -1;
    if (!number(l, "plug_after_ms", 0, plugAfter) || !number(l, "unplug_after_ms", -1, unplugAfter)) {
        why = "bad plug_after_ms or unplug_after_ms";
        return false;
    }
    // Checked on no device before the device exists, so that a late router cannot fail later.
    if (l.item == "router" && !applyRouter(-1, l, why))
        return false;
    // Copied because `plug` may run from the timeline after this call has returned, when the
    // reference `l` is no longer valid.
    const Line line = l;
    auto plug = [line, vendor, product, busNumber, port, address, unplugAfter, plugAfter] {
        const int id =
            usbsim_add_device(uint16_t(vendor), uint16_t(product), uint8_t(busNumber), uint8_t(port), uint8_t(address));
        std::string ignored;
        if (line.item == "router")
            applyRouter(id, line, ignored);
        // The unplug is scheduled from inside `plug`, so the plug delay is taken off: 500 and 2000
        // hand the timeline 1500 ms. It is tied to the id, so a later device at the same place is
        // not the one removed.
        if (unplugAfter >= plugAfter)
            SimTimeline::instance().at(std::chrono::milliseconds(int64_t(unplugAfter - plugAfter)),
                                       [id] { usbsim_unplug(id); });
    };
    // Without a delay the device exists before the next script line is read, so a fault line that
    // follows can find it.
    if (plugAfter > 0)
        SimTimeline::instance().at(std::chrono::milliseconds(int64_t(plugAfter)), plug);
    else
        plug();
    return true;
}

} // namespace

// Applies each line as it is read and stops at the first bad one; earlier lines keep their effect.
// libusb_init turns a nonzero result into LIBUSB_ERROR_OTHER.
extern "C" int usbsim_load_script(const char *path)
{
    std::ifstream in(path);
    if (!in) {
        fail(path, 0, "cannot be read");
        return -1;
    }
    std::string text;
    // Blank and comment lines are counted too, so the number in a message matches the script in an
    // editor.
    for (int number = 1; std::getline(in, text); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line.
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Line line;
        if (!(words >> line.item))
            continue;
        // Words split at white space, so a value such as quat=1,0,0,0 must not contain spaces. The
        // first '=' parts key from value, and a word without one becomes the setting's argument.
        for (std::string word; words >> word;) {
            const auto eq = word.find('=');
            if (eq == std::string::npos)
                line.value = word;
            else
                line.keys[word.substr(0, eq)] = word.substr(eq + 1);
        }
        std::string why;
        if (!applyLine(line, why)) {
            fail(path, number, why);
            return -1;
        }
    }
    return 0;
}
