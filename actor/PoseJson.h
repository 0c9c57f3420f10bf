#pragma once

#include "actor/PoseDatagram.h"

#include <string>

// One-line JSON renderings of received datagrams, for people checking what a receiver gets.
// Numbers are written the same in every locale.
namespace pose {

// {"type":1003,"name":..,"suit":..,"frame":..,"bones":[{"index":0,"bone":"Spine",
//  "pos":[m,m,m],"euler":[deg,deg,deg],"quat":[x,y,z,w]},..]}; each bone carries only the parts
// its rules switched on, and a bone name only when all 23 bones are there. A name that is not
// UTF-8 (a sender may cut a character at the 115-byte limit) shows each stray byte as U+FFFD
// and is given whole in hexadecimal as "nameHex" after it.
std::string toJson(const Datagram &datagram);
// The line for any received datagram: {"type":"switch","value":1}, the pose as above, or
// {"error":..,"length":..} saying why the bytes are neither.
std::string datagramJson(const uint8_t *data, size_t length);

} // namespace pose
