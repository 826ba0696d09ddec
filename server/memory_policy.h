#pragma once

namespace velmora {

// For the server, whose calls allocate and free the same few buffers over and over: freed memory
// stays with the process for the next call instead of going back to the system and faulting in
// again (glibc otherwise trims every worker's heap down after each answer); blocks of 1 MiB and
// more, such as a large search's answer, still go back as soon as they are freed. Called once at
// start-up.
void keepFreedMemoryForReuse();

} // namespace velmora
