/*
 * Parses BVH text in one forward pass over its lines and turns single frames of the result into
 * world poses. While reading the hierarchy it keeps a stack of open joints, whose top is the
 * parent of the next joint and the owner of the next OFFSET or CHANNELS. Reading stops at the
 * first fault. Evaluation relies on two orders set up by the reading: parents stand before their
 * children, and the numbers of a motion line follow the joints' channels in file order.
 */
#include "BvhStrictReader.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace bvhcheck {

namespace {

// Any whitespace separates words, so indentation and a carriage return at the line's end vanish,
// and a blank line gives an empty list.
std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A decimal number as the C locale writes it: optional sign, digits, optional point and digits.
bool number(const std::string &word, double &value)
{
    // The characters are checked by hand because from_chars alone would also take exponents, "inf"
    // and "nan". A leading plus is refused, while "5." and "-.5" pass.
    std::size_t i = word[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        if (word[i] == '.' && !point)
            point = true;
        else if (word[i] >= '0' && word[i] <= '9')
            ++digits;
        else
            return false;
    }
    if (digits == 0)
        return false;
    // from_chars ignores the locale; the whole word must be consumed, and a value out of range for
    // a double fails.
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && std::isfinite(value);
}

osg::Quat axisRotation(const std::string &channel, double degrees)
{
    const osg::Vec3d axis = channel[0] == 'X'   ? osg::Vec3d(1, 0, 0)
                            : channel[0] == 'Y' ? osg::Vec3d(0, 1, 0)
                                                : osg::Vec3d(0, 0, 1);
    return osg::Quat(osg::DegreesToRadians(degrees), axis);
}

} // namespace

bool read(const std::string &text, File &file, std::string &error)
{
    // Clears what an earlier read left. After a failure the file holds whatever was parsed up to
    // the fault.
    file = File();
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    std::size_t at = 0;
    // Captures the position by reference, so the message names the line being read at the time of
    // the call, counted from 1.
    const auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(at + 1) + ": " + why;
        return false;
    };
    if (lines.empty() || split(lines[0]) != std::vector<std::string>{"HIERARCHY"})
        return fail("expected HIERARCHY");
    ++at;
    const std::set<std::string> positions{"Xposition", "Yposition", "Zposition"};
    const std::set<std::string> rotations{"Xrotation", "Yrotation", "Zrotation"};
    // Holds indices and not pointers, since adding a joint may move the whole vector.
    std::vector<int> open; // joints whose braces are open
    bool expectBrace = false;
    bool rootDone = false;
    for (; at < lines.size(); ++at) {
        const std::vector<std::string> w = split(lines[at]);
        if (w.empty())
            return fail("empty line in the hierarchy");
        if (expectBrace) {
            if (w != std::vector<std::string>{"{"})
                return fail("expected {");
            open.push_back(int(file.joints.size()) - 1);
            expectBrace = false;
            continue;
        }
        if (w[0] == "ROOT" || w[0] == "JOINT" || (w[0] == "End" && w.size() == 2 && w[1] == "Site")) {
            const bool root = w[0] == "ROOT";
            const bool endSite = w[0] == "End";
            // The first test fails both for a ROOT when joints exist and for any other joint when
            // none do. The second refuses a further joint once the root's brace has closed.
            if (root != file.joints.empty() || rootDone)
                return fail("exactly one ROOT, first");
            if (!endSite && w.size() != 2)
                return fail("a joint needs one name");
            if (!root && open.empty())
                return fail("a joint outside any joint");
            Joint joint;
            joint.parent = root ? -1 : open.back();
            if (joint.parent >= 0 && file.joints[std::size_t(joint.parent)].endSite)
                return fail("an End Site has no children");
            joint.endSite = endSite;
            joint.name = endSite ? file.joints[std::size_t(joint.parent)].name + "/End Site" : w[1];
            file.joints.push_back(joint);
            expectBrace = true;
        } else if (w[0] == "OFFSET") {
            if (open.empty() || w.size() != 4)
                return fail("OFFSET needs three numbers inside a joint");
            Joint &joint = file.joints[std::size_t(open.back())];
            for (int i = 0; i < 3; ++i)
                if (!number(w[std::size_t(i + 1)], joint.offset[i]))
                    return fail("not a number: " + w[std::size_t(i + 1)]);
        } else if (w[0] == "CHANNELS") {
            if (open.empty() || w.size() < 2)
                return fail("CHANNELS outside a joint");
            Joint &joint = file.joints[std::size_t(open.back())];
            const bool root = joint.parent < 0;
            const std::string expected = root ? "6" : "3";
            if (joint.endSite || w[1] != expected || w.size() != std::size_t(std::stoi(expected)) + 2)
                return fail("CHANNELS count");
            joint.channels.assign(w.begin() + 2, w.end());
            // The set drops repeats, so "Xrotation Xrotation Yrotation" shrinks to two names and
            // fails the size comparison. The order of the names is free.
            std::set<std::string> seen(joint.channels.begin(), joint.channels.end());
            std::size_t rotationCount = 0, positionCount = 0;
            for (const std::string &c : seen) {
                rotationCount += rotations.count(c);
                positionCount += positions.count(c);
            }
            if (seen.size() != joint.channels.size() || rotationCount != 3 || positionCount != (root ? 3u : 0u))
                return fail("channel names");
        } else if (w == std::vector<std::string>{"}"}) {
            if (open.empty())
                return fail("unbalanced }");
            const Joint &joint = file.joints[std::size_t(open.back())];
            if (!joint.endSite && joint.channels.empty())
                return fail("a joint without CHANNELS");
            open.pop_back();
            if (open.empty())
                rootDone = true;
        } else if (w[0] == "MOTION") {
            // Leaves the position on the MOTION line, which the check after the loop reads again;
            // a file that ends early arrives there with the position past its last line.
            break;
        } else {
            return fail("unknown record " + w[0]);
        }
    }
    if (!rootDone || !open.empty() || at >= lines.size() || split(lines[at]) != std::vector<std::string>{"MOTION"})
        return fail("expected MOTION after the closed hierarchy");
    ++at;
    std::vector<std::string> w = at < lines.size() ? split(lines[at]) : std::vector<std::string>();
    double frames = 0;
    // The count is parsed as a double, so the floor comparison is what refuses 2.5 frames.
    if (w.size() != 2 || w[0] != "Frames:" || !number(w[1], frames) || frames < 1 || frames != std::floor(frames))
        return fail("expected Frames: and a count");
    file.frameCount = int(frames);
    ++at;
    w = at < lines.size() ? split(lines[at]) : std::vector<std::string>();
    if (w.size() != 3 || w[0] != "Frame" || w[1] != "Time:" || !number(w[2], file.frameTime) || file.frameTime <= 0)
        return fail("expected Frame Time: and a time");
    // Six for the root, three for each joint and none for End Sites: a root with two joints needs
    // 12 numbers a line.
    std::size_t channels = 0;
    for (const Joint &joint : file.joints)
        channels += joint.channels.size();
    for (++at; at < lines.size(); ++at) {
        w = split(lines[at]);
        // A newline that ends the last line adds no empty line here, but an extra blank line is
        // refused.
        if (w.empty())
            return fail("empty motion line");
        if (w.size() != channels)
            return fail("motion line with " + std::to_string(w.size()) + " numbers, not " + std::to_string(channels));
        std::vector<double> values(channels);
        for (std::size_t i = 0; i < channels; ++i)
            if (!number(w[i], values[i]))
                return fail("not a number: " + w[i]);
        file.frames.push_back(std::move(values));
    }
    if (int(file.frames.size()) != file.frameCount)
        return fail("Frames: says " + std::to_string(file.frameCount) + ", the file has "
                    + std::to_string(file.frames.size()) + " lines");
    return true;
}

// The frame is not range-checked: it must lie from 0 to frameCount - 1 of a file that read
// accepted.
std::vector<Pose> evaluate(const File &file, int frame)
{
    std::vector<Pose> poses(file.joints.size());
    const std::vector<double> &values = file.frames[std::size_t(frame)];
    // Runs on across all joints and is never reset, so each joint takes up where the previous one
    // stopped.
    std::size_t next = 0;
    for (std::size_t j = 0; j < file.joints.size(); ++j) {
        const Joint &joint = file.joints[j];
        osg::Vec3d position = joint.offset;
        osg::Quat local;
        // Channels Z, X, Y build the product Y * X * Z, which turns a vector about Y first and Z
        // last. A position channel replaces the offset on its axis instead of adding to it.
        for (const std::string &channel : joint.channels) {
            const double value = values[next++];
            if (channel[1] == 'p')
                position[channel[0] - 'X'] = value;
            else // listed first applies outermost: osg's products apply left to right
                local = axisRotation(channel, value) * local;
        }
        if (joint.parent < 0) {
            poses[j] = {local, position};
        } else {
            // Already computed, because a parent's index is lower than its child's.
            const Pose &parent = poses[std::size_t(joint.parent)];
            poses[j] = {local * parent.rotation, parent.position + parent.rotation * joint.offset};
        }
    }
    return poses;
}

// Names need not be unique in an accepted file; the first match in file order wins.
int jointIndex(const File &file, const std::string &name)
{
    for (std::size_t i = 0; i < file.joints.size(); ++i)
        if (file.joints[i].name == name)
            return int(i);
    return -1;
}

} // namespace bvhcheck
