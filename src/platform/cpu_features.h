// The processor's vector instructions that the program may use: present and enabled by the
// operating system.
#pragma once

namespace platform {

bool cpu_has_sse2();
bool cpu_has_ssse3();
bool cpu_has_avx2();

}  // namespace platform
