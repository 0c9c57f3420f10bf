#pragma once

/* What the motion library (libusbsim-motion.so) tells the simulated bus about one node of a
 * moving suit. Plain C: the bus finds the library at run time. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct usbsim_node_sample
{
    double quat[4];     /* w, x, y, z */
    double location[3]; /* a foot node's toe point, metres */
    int foot;           /* the node is worn on a foot: it reports location and contact */
    int planted;        /* that foot carries the body */
} usbsim_node_sample;

/* Node `node` of motion `kind` (usbsim_motion) `seconds` after the motion began: 0, or -1 for
 * a kind without motion. */
typedef int (*usbsim_motion_sample_fn)(int kind, int node, double seconds, usbsim_node_sample *out);
int usbsim_motion_sample(int kind, int node, double seconds, usbsim_node_sample *out);

#ifdef __cplusplus
}
#endif
