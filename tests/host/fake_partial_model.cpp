// A library that exports AMI_Init but neither AMI_GetWave nor AMI_Close, for
// the loader's missing-entry-point error.

extern "C" long AMI_Init(double*, long, long, double, double, char*, char**, void**, char**) {
    return 0;
}
