#pragma once

// Local times read the system time zone once per process. With TZ unset the C library checks
// /etc/localtime again at every local-time conversion, and Qt converts through it: thousands of
// file checks in a report or a list of dated records. Naming that same file in TZ makes the C
// library read it once and keep it; the zone is the one the process started in.
namespace SystemTimeZone {

// Call first in main, before any other thread runs (it sets an environment variable). A TZ that
// is already set is left as it is.
void cache();

} // namespace SystemTimeZone
