#pragma once

namespace velmora {

// Blocks of 256 KiB and more (a large result's columns, an answer's bytes) go back to the
// system as soon as they are freed, so that a day of large searches keeps the footprint of the
// largest one instead of growing by the holes the allocator keeps. Called once at start-up.
void returnLargeBlocksToSystem();

} // namespace velmora
