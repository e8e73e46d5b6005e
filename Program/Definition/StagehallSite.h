// The address of the maker's effects-sharing site built into the program.
#pragma once

#define STAGEHALL_SITE_URL L"http://www.norvane.com/stagehall/"
