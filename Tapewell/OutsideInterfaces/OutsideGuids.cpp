// Instantiates the class and interface ids of the outside recording-chain components.
#include <initguid.h>

#include "Tapewell/OutsideInterfaces/AudioEncoder.h"
#include "Tapewell/OutsideInterfaces/DumpFilter.h"
#include "Tapewell/OutsideInterfaces/MpegMuxer.h"
#include "Tapewell/OutsideInterfaces/MpegVideoEncoder.h"
#include "Tapewell/OutsideInterfaces/VideoRegulator.h"
#include "Tapewell/OutsideInterfaces/WavWriter.h"
#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"
