// The form of the result header's date: what "%c" gives in the locale every
// process starts in. The web page's result is the Windows program's, so the
// web build writes the form of the Windows C library's "%c" spelt out:
// month, day and year of two digits joined by "/", and the time of day
// ("12/16/26 15:49:28", 17 bytes).
#ifndef KESTRAVOLN_MATCHING_DATE_FORMAT_H_
#define KESTRAVOLN_MATCHING_DATE_FORMAT_H_

namespace kestravoln {

#ifdef __EMSCRIPTEN__
inline constexpr char kDateFormat[] = "%m/%d/%y %H:%M:%S";
#else
inline constexpr char kDateFormat[] = "%c";
#endif

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_DATE_FORMAT_H_
