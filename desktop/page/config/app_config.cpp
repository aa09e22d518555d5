#include "desktop/page/config/app_config.h"

namespace page {

AppConfig build_context() {
  AppConfig config;
  config.product_name = "Vamu";
  config.version = "0.1.0";
  config.identifier = "app.vamu.Vamu";
  config.description = "A multimedia file manager designed with privacy and precision in mind";
  config.package_name = "vamu";
  config.csp = "default-src 'self'; connect-src 'self' ipc:; img-src 'self' data: blob:";
  return config;
}

}  // namespace page
