#pragma once
// The report as one HTML page: summary, a card per entry in file order, the dumps still to
// do, and a few lines of script for its filters and search. Nothing from outside the page.
#include <string>

#include "pack_analysis.h"
#include "report_pictures.h"

namespace tool {

// In the head of every page the report writes, so that it knows its own.
constexpr const char* kReportPageMark = "<meta name=\"generator\" content=\"texlift report\">";

std::string reportPage(const PackAnalysis& analysis, const ReportPictures& pictures);

}  // namespace tool
