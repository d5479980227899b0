#pragma once
// How the program names a downloaded data set to the user: by the master data that its local table holds,
// in the words of the screens ("Documenttypes", "Relaties (debiteuren)"), through the active language
// list. The sets that bring a table's rows and those that bring its removals share the table's name.
#include <string>

// The name of the data set with the local table localSetName; a set that fills a table the program does
// not know (one the office added) is named by its setName.
std::string DataSetName(const std::string& localSetName, const std::string& setName);
