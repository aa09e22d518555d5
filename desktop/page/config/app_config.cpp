#include "desktop/page/config/app_config.h"

#include "app_config_values.h"

namespace page {

AppConfig build_context() {
  AppConfig config;
  config.product_name = VAMU_PRODUCT_NAME;
  config.version = VAMU_VERSION;
  config.identifier = VAMU_IDENTIFIER;
  config.description = VAMU_DESCRIPTION;
  config.package_name = VAMU_PACKAGE_NAME;
  config.csp = VAMU_CSP;
  return config;
}

}  // namespace page
