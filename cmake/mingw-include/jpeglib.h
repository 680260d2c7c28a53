// JUCE includes <jpeglib.h> inside its own namespace and then names that namespace's boolean.
// libjpeg's Windows configuration leaves the typedef out once <windows.h> has declared it in the
// global namespace; the same declaration here puts it where JUCE looks.
#include_next <jpeglib.h>
typedef unsigned char boolean;
