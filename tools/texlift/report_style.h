#pragma once
// The report page's style sheet and script, kept apart from the code that writes the page.

namespace tool {

extern const char* const kReportStyle;
extern const char* const kReportScript;

}  // namespace tool
