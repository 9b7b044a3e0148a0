#pragma once
#include <string>

// Raw messages for the learned filter's tests, varied by a number: English and GB18030
// Chinese spam (watch and invoice offers) and good mail (project and family notes), each
// with words of its own and words both kinds share.
std::string SpamFixture(int n, bool chinese);
std::string HamFixture(int n, bool chinese);
