#pragma once
// Display names of the two-letter country codes servers and clients report.

#include <QString>

// The built-in list: lines "NAME;CODE", names in upper case (UTF-8).
const char* builtInCountryList();

// Fills the process-wide table from the built-in list (once, at start-up):
// lower-case code -> name in title case; "uk" is an alias of "gb".
void loadCountryList();
// The table's name for the code as given (keys are lower case), else
// "Country".
QString countryToolTip(const QString& code);
// Number of entries in the table (for tests).
int countryTableSize();
