#pragma once

// The names of the database templates in the program folder's "Res/". The program only copies
// them; what builds them is not part of it, so the names live apart from the builder.
inline constexpr const char* kEmptyFirmTemplate = "0001.res";
inline constexpr const char* kMainTemplate = "0002.res";
inline constexpr const char* kDemoFirmTemplate = "0003.res";
