#include "kernel/version_banner.h"

#include <cstdio>

namespace BrevantTolmarCodeGen {

// Each text is "Id: ", the label padded with blanks to 18 characters, the
// value and one blank.  The trailing blanks are part of the texts.  Namespace
// scope const arrays: internal linkage, read-only data.
const char FileDescription[] = "Id: File Description   ";
const char FileVersion[] = "Id: File Version      2018 ";
const char ProductName[] = "Id: Product Name      Quillon ";
const char ProductVersion[] = "Id: Product Version   2018 ";
const char CompanyName[] = "Id: Company Name       ";
const char LegalCopyright[] = "Id: Legal Copyright    ";

void version() {
    const char* const texts[] = {FileDescription, FileVersion, ProductName,
                                 ProductVersion,  CompanyName, LegalCopyright};
    for (const char* text : texts) {
        std::fputs(text, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

}  // namespace BrevantTolmarCodeGen
