#pragma once

#include "actor/PoseDatagram.h"

#include <string>

// One-line JSON renderings of received datagrams, for people checking what a receiver gets.
// Numbers are written the same in every locale.
namespace pose {

// {"type":1003,"name":..,"suit":..,"frame":..,"bones":[{"index":0,"bone":"Spine",
//  "pos":[m,m,m],"euler":[deg,deg,deg],"quat":[x,y,z,w]},..]}; each bone carries only the parts
// its rules switched on, and a bone name only when all 23 bones are there.
std::string toJson(const Datagram &datagram);
std::string switchJson();
std::string errorJson(const std::string &error, size_t length);

} // namespace pose
