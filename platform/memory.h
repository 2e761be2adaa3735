// The C library's memory allocator, held to a fixed rule for large blocks.
#pragma once

// Makes every allocation of largeBlockBytes or more a mapping of its own, given
// back to the system whole when it is freed, for the rest of the process:
// glibc would otherwise raise that threshold each time such a block is freed,
// after which the large buffers of each picture decode come from the heap,
// whose holes between long-lived small blocks make the resident size creep up
// over a night of reloads. Call at start-up; calling again changes nothing.
void keepLargeBlocksMapped();

// The size from which keepLargeBlocksMapped maps a block of its own: glibc's
// starting threshold, 128 KiB.
constexpr long largeBlockBytes = 128 * 1024;
