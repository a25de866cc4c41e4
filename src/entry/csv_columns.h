// The columns of the CSV file and of the workbook: one per value of every field that is
// not hidden, in field order, then the co-process area when the card has one. The export
// writes them and the import reads them in this order.
#pragma once
#include <string>
#include <vector>

#include "catalogue/card_definition.h"

// The column titles in Shift-JIS: the field name, with the value's number after it for a
// field of several values ("名前1", "名前2" ...), and "コプロセス" for the co-process area.
std::vector<std::string> CsvColumnNames(const CardDef& card);
