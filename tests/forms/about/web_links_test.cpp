// Only http and https addresses on the maker's web address ever open.

#include <gtest/gtest.h>

#include "about/web_links.h"
#include "support/recording_opener.h"

namespace km52t {
namespace {

using test::RecordingOpener;

TEST(WebLinks, OpenOnlyHttpAndHttpsPagesOfTheMakersAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://www.example.com", "http://www.example.com/products-diantai.html"},
      {"https://maker.example.cn", "https://maker.example.cn/products-diantai.html"},
      {"file:///etc", nullptr},
      {"javascript:alert(1)", nullptr},
      {"www.example.com", nullptr},
      {"", nullptr},
      {"ftp://example.com", nullptr},
      {"http://", nullptr},
  };
  // Each address gets its own Settings and recorder.
  for (const auto& [web, page] : cases) {
    Settings s;
    s.makerWeb = web;
    RecordingOpener opener;
    WebLinks links(s, opener);
    links.openProduct(2);
    links.openProduct(4);  // no such picture
    // Negative indices open nothing too.
    links.openProduct(-1);
    links.openHome();
    // An accepted address records index 2's product page, then the home page, in call order. A
    // refused one opens nothing, home included.
    if (page)
      EXPECT_EQ(opener.opened, (std::vector<QString>{page, web})) << web;
    else
      EXPECT_TRUE(opener.opened.empty()) << web;
  }
}

}  // namespace
}  // namespace km52t
