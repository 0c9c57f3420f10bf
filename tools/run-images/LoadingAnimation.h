#pragma once

#include "GifEncoder.h"

namespace runimages {

// The wait dialog's spinner "Resources/Images/loading.gif": twelve dots on a ring, the bright
// one going round in about a second, on a transparent background.
gif::Animation loadingAnimation();

} // namespace runimages
