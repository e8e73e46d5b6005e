// The maker's WAV writer: one PCM audio input pin, one output pin (stream type) connected to
// the system File Writer; it frames the audio as a RIFF WAVE file and rewrites the header
// with the final sizes at the end of the stream.
#pragma once

#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "AudioRecorder Wave Dest".
DEFINE_GUID(CLSID_AudioRecorderWaveDest, 0xE882F102, 0xF626, 0x49E9, 0xBD, 0x68, 0xCE, 0x2B, 0xE7, 0xE5, 0x9E, 0xA0);
