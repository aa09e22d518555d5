#pragma once
// The page's scheme: "vamu://localhost/..." answered from the embedded page
// files, each with its content type and the content security policy.

namespace desktop::shell {

class GtkShell;

void register_page_scheme(GtkShell& shell);

}  // namespace desktop::shell
