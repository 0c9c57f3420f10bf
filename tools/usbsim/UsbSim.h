#pragma once

/* Control interface of the simulated USB bus (libusb-1.0 stand-in) for tests and tools.
 * Device ids are returned by usbsim_add_device; functions taking an id return -1 for an
 * unknown one. Setting USBSIM_SCRIPT to a script file loads it at the first libusb_init. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    USBSIM_VENDOR = 0x1483,
    USBSIM_PRODUCT_ROUTER = 0x5751,
    USBSIM_PRODUCT_PLATE = 0x5752,
};

/* How a router answers command frames. */
enum usbsim_ack_policy {
    USBSIM_ACK_NOW = 0,     /* 't',1 in the IN transfer right after the command */
    USBSIM_ACK_AFTER_K = 1, /* 't',1 after the k-th OUT frame carrying the command */
    USBSIM_ACK_NEVER = 2,
    USBSIM_ACK_REFUSE = 3, /* 't',0 after every command frame */
};

/* What an IN transfer with nothing to send does. */
enum usbsim_idle_mode {
    USBSIM_IDLE_TIMEOUT = 0, /* waits the time-out and fails with LIBUSB_ERROR_TIMEOUT */
    USBSIM_IDLE_EMPTY = 1,   /* succeeds at once with 0 bytes */
};

/* How a generated suit's nodes move. A motion replaces the fixed quaternions: the performer
 * stands in the calibration pose for stand_s seconds, then moves. */
enum usbsim_motion {
    USBSIM_MOTION_STILL = 0,    /* every node keeps its quat entry */
    USBSIM_MOTION_STAND = 1,    /* standing on both feet in the calibration pose */
    USBSIM_MOTION_WALK = 2,     /* walking a circle, feet planted in turn */
    USBSIM_MOTION_ARMSWING = 3, /* standing, swinging the arms and turning the upper body */
};

/* A suit whose nodes the packet generator makes. */
typedef struct usbsim_suit
{
    uint32_t suit_number;
    uint8_t kind;       /* package word bits 6-7 */
    uint8_t short_form; /* 0x11 packets instead of 0x01 */
    uint16_t flags;     /* flag word; payload fields follow from it */
    uint8_t battery;
    double rate_hz;              /* frames per node and second; 0 means a packet for every poll */
    uint32_t node_mask;          /* nodes 0..16 that report; 0 means all 17 */
    float quat[17][4];           /* w, x, y, z per node; an all-zero entry means identity */
    int motion;                  /* usbsim_motion */
    double stand_s;              /* seconds in the calibration pose before the motion starts */
    uint8_t calibration_ignored; /* the nodes never enter calibration when told to */
} usbsim_suit;

typedef struct usbsim_command
{
    uint8_t kind;
    uint8_t command;
    uint32_t package_word;
    uint8_t payload[64];
} usbsim_command;

void usbsim_reset(void); /* unplugs and forgets every device, restores the defaults */
int usbsim_add_device(uint16_t vendor, uint16_t product, uint8_t bus, uint8_t port, uint8_t address);
int usbsim_unplug(int id);
int usbsim_find_device(uint8_t bus, uint8_t port, uint8_t address); /* the plugged device there, or -1 */

int usbsim_queue_in(int id, const uint8_t *data, size_t length);
/* NULL stops the generator; -1 also for a motion this build lacks (libusbsim-motion.so). */
int usbsim_set_suit(int id, const usbsim_suit *suit);
void usbsim_default_suit(usbsim_suit *suit, uint32_t suit_number,
                         double rate_hz); /* still nodes; a motion stands 5 s first */
int usbsim_set_ack(int id, int policy, int k);
int usbsim_set_idle(int id, int mode);

/* Faults: the next `count` transfers of that direction fail with `error` (a LIBUSB_ERROR). */
int usbsim_inject_in_error(int id, int error, int count);
int usbsim_inject_out_error(int id, int error, int count);
int usbsim_set_open_error(int id, int error);
int usbsim_set_claim_error(int id, int error);

/* Called on the transferring thread with every OUT frame the bus accepted, outside its lock. */
typedef void (*usbsim_out_hook)(int id, const uint8_t *frame, int length, void *user);
void usbsim_set_out_hook(usbsim_out_hook hook, void *user);

void usbsim_set_latency_us(unsigned us);     /* per transfer; 100 by default */
void usbsim_set_timeout_cap_ms(unsigned ms); /* shortens long time-outs; 0 = none */
void usbsim_set_hotplug_supported(int supported);
void usbsim_set_init_error(int error); /* libusb_init fails with it; 0 = succeeds */

uint64_t usbsim_in_total(int id);  /* IN transfers answered (including failures) */
uint64_t usbsim_out_total(int id); /* OUT frames received */
int usbsim_wait_in_total(int id, uint64_t at_least, unsigned timeout_ms); /* 1 when reached */
/* The OUT frame `back` frames before the latest (0 = latest); 512 bytes. Keeps the last 1024. */
int usbsim_out_frame(int id, unsigned back, uint8_t *out);
uint64_t usbsim_command_total(int id); /* OUT frames that carried a command */
int usbsim_last_command(int id, usbsim_command *out);
int usbsim_open_handles(int id);
uint64_t usbsim_open_total(int id); /* libusb_open calls while plugged, failed ones included */
int usbsim_claimed(int id);

int usbsim_load_script(const char *path); /* 0, or -1 with a line on stderr */

#ifdef __cplusplus
}
#endif
