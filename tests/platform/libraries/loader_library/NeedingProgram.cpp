// A program that needs a library (MarkingNeed.cpp), which its RUNPATH names the folder of.

extern "C" int VelmoraMarkingNeedAnswer();

int main() { return VelmoraMarkingNeedAnswer() == 5 ? 0 : 1; }
