/* Built with musl-gcc -static: reads doubles (native byte order) from
   standard input and writes musl's sin of each to standard output, for the
   tests that compare the stage sine with the C library it replicates. The
   call goes through a volatile pointer so that the compiler neither folds
   nor replaces it. Exits 1 on a read or write error. */
#include <math.h>
#include <stdio.h>

int main(void) {
    double (*volatile library_sin)(double) = sin;
    double buffer[4096];
    size_t count;
    while ((count = fread(buffer, sizeof buffer[0], sizeof buffer / sizeof buffer[0], stdin)) > 0) {
        for (size_t i = 0; i < count; i++)
            buffer[i] = library_sin(buffer[i]);
        if (fwrite(buffer, sizeof buffer[0], count, stdout) != count)
            return 1;
    }
    if (ferror(stdin) || fflush(stdout) != 0)
        return 1;
    return 0;
}
