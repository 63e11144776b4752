// The three built-in batch experiments of keys 1, 2 and 3.
//
// Each loads fixed graphs into the one network the panel shows, writes their
// analyses to "stat1.txt", "stat2.txt" or "stat3.txt" in the working directory
// and its progress lines to standard output. The model keeps the last graph
// loaded. A file that cannot be written is named on standard output with the
// reason, and the experiment runs on in full; app/statistics_file.h says when
// the previous file stays as it was.
#pragma once

class Network;

void runStat1(Network& network);  // nine graphs from K2 to C7
void runStat2(Network& network);  // ten gamma sweeps
void runStat3(Network& network);  // K5, with the analysis' own progress lines
