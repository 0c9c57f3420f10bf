#pragma once

#include <QByteArray>

// A PNG file of `width` x `height` black pixels, one bit each: a picture of any size in a few
// bytes, for the tests of the probe's size limit. `cutAfter` > 0 keeps only that many bytes of
// its compressed pixels, so that nothing but the header can be read.
QByteArray blackPng(int width, int height, int cutAfter = 0);
