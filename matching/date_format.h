// The form of the result header's date: what "%c" gives in the locale every
// process starts in. The web build's C library writes "%c" with the day of
// the month padded with a zero ("Jan 05"); it gets the C locale's form spelt
// out, a blank before a day of one digit ("Jan  5").
#ifndef KESTRAVOLN_MATCHING_DATE_FORMAT_H_
#define KESTRAVOLN_MATCHING_DATE_FORMAT_H_

namespace kestravoln {

#ifdef __EMSCRIPTEN__
inline constexpr char kDateFormat[] = "%a %b %e %H:%M:%S %Y";
#else
inline constexpr char kDateFormat[] = "%c";
#endif

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_DATE_FORMAT_H_
