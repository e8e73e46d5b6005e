// Dispatch ids of the members of PowerPoint's object model that the slide export calls.
#pragma once

#include <oaidl.h>

enum : DISPID
{
    PPT_DISPID_PRESENTATIONS = 2001,  // Application.Presentations, property get
    PPT_DISPID_OPEN_OLD = 2004,       // Presentations.Open of PowerPoint 7 to 9
    PPT_DISPID_OPEN = 2005,           // Presentations.Open of every other version
    PPT_DISPID_SLIDES = 2011,         // Presentation.Slides, property get
    PPT_DISPID_COUNT = 11,            // Slides.Count, property get
    PPT_DISPID_ITEM = 0,              // Slides.Item (index)
    PPT_DISPID_EXPORT = 2025,         // Slide.Export (file name, filter, width, height)
};
