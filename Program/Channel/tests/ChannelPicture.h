// The camera's images as they reach the frame, as pictures to check against the test pattern.
#pragma once

#include "Program/Channel/tests/ChannelTestSupport.h"
#include "TestSupport/Lib/Picture.h"

namespace ChannelTest
{

// A 32-bit bottom-up image of the frame's format words as a top-down picture; empty when the
// words and the bytes do not agree.
TestSupport::Picture PictureOf(const FrameMessage& m);

}  // namespace ChannelTest
