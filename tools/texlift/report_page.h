#pragma once
// The report as one HTML page: summary, a card per entry in file order, the dumps still to
// do, and a few lines of script for its filters and search. Nothing from outside the page.
#include <string>

#include "pack_analysis.h"
#include "report_pictures.h"

namespace tool {

std::string reportPage(const PackAnalysis& analysis, const ReportPictures& pictures);

}  // namespace tool
