// VT_ADDRESS_SANITIZER is defined in a build under the address sanitizer, whichever
// compiler made it (gcc defines __SANITIZE_ADDRESS__, clang answers __has_feature).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_ADDRESS_SANITIZER 1
#endif
#endif
