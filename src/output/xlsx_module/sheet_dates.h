// Dates and times in a sheet: a spreadsheet keeps them as numbers of days (since 1900, or
// 1904) and shows them through the cell's number format. The import reads such a cell as
// the sheet shows it ("2024-01-14", "2024/1/14", "令和6年1月14日", "12:30"), never as the
// number of days.
#pragma once
#include <string>
#include <string_view>

// The format code of built-in number format `id` when it shows a date or a time, as a
// spreadsheet set up for Japanese shows it; "" for any other.
std::string BuiltInDateFormat(int id);
// Whether a format code shows a date or a time (it has y, m, d, h or s outside its quoted
// texts and its [...] parts; "General" does not).
bool IsDateFormat(std::string_view code);
// The number `days` shown through a date format; false for a number no date can be.
bool FormatDate(double days, std::string_view code, bool from1904, std::string& out);
