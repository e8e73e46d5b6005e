// Writes a cabinet file through the system's cabinet library (FCI), for the
// effect packages of the extractor tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

// files: (name inside the cabinet, source file). MSZIP-compressed.
bool WriteCabinet(const std::string& cabPath, const std::vector<std::pair<std::string, std::string>>& files);
