#pragma once

// No waiting on the clock: another program a test starts (a second station, this test program as a
// child, a tool that judges the program's files) is waited for this long only so that a lost one
// cannot hang the suite. A loaded machine starting a sanitizer build, or a converter making its
// profile on its first run, takes many seconds; only a hung program comes near this.
inline constexpr int kOtherProgramLimitMs = 300000;
