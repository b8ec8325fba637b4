/* Preloaded into the sanitizer runs: dlclose does nothing, so that the GL driver and the
   other modules loaded at run time are still mapped when LeakSanitizer reports at exit and
   their leaks can be named (and suppressed) by module. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
