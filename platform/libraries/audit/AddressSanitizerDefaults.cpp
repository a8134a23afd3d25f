// Linked into every program of an address-sanitizer build: any may run with an auditing library, its
// own (DT_AUDIT) or one given in LD_AUDIT by the program that started it.
// The loader loads that library before anything else, so the libraries loaded after it that need no
// fixed place for their thread-local data (the C++ library's exception bookkeeping) get it from the
// heap on first use. The sanitizer's runtime watches those first uses to learn where such blocks are,
// and guesses by the block's address alone: one 16 bytes past a 4 KiB boundary it takes for an old C
// library's, whose size and start it reads from the 16 bytes in front, which here are the heap's own
// bookkeeping. The leak check at the program's end then scans that bogus range and crashes after all
// went well, in whichever program the heap happened to put the block there. Its guess gives nothing
// otherwise (such a block is found as heap memory the loader allocated), so it is not made.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
