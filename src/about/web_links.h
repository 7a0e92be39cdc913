#pragma once
// The maker's home page and the four product pages, on the maker's web
// address from the settings.

#include <QString>
#include <array>

#include "about/url_opener.h"
#include "shared/settings.h"

namespace km52t {

struct ProductLink {
  QString caption;  // also the picture's tooltip
  const char* path;
};

inline const std::array<ProductLink, 4> kProductLinks = {{
    {QStringLiteral("短信模块"), "/products-gsm.html"},
    {QStringLiteral("GPRS模块"), "/products-gprs.html"},
    {QStringLiteral("无线数传模块"), "/products-diantai.html"},
    {QStringLiteral("测控模块"), "/products-t6500.html"},
}};

class WebLinks {
 public:
  // The opener must outlive the links.
  WebLinks(const Settings& settings, UrlOpener& opener) : settings_(settings), opener_(&opener) {}

  void setOpener(UrlOpener& opener) { opener_ = &opener; }

  // Nothing opens when the setting is no http or https address.
  void openHome() const;
  // index 0..3, as kProductLinks.
  void openProduct(int index) const;

 private:
  void openPage(const std::string& path) const;

  const Settings& settings_;
  UrlOpener* opener_;
};

}  // namespace km52t
