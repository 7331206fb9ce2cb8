// Test helpers: documents parsed back with libxml2 (SVG as XML, pages as HTML)
// and the elements an XPath expression selects in them.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Soutien {

// A parsed document; empty (null) when the text was not well-formed.
struct Document {
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc{nullptr, xmlFreeDoc};
  std::string erreurs;  // what the parser reported
  explicit operator bool() const { return doc != nullptr; }
};

// texte parsed as XML, strictly (any error leaves the document empty), with no
// network access and no external entity.
Document lit_xml(std::string_view texte);

// texte parsed as HTML, as a browser would accept it, with no network access.
Document lit_html(std::string_view texte);

// The elements that the XPath expression selects, in document order. In an SVG
// document the prefix "svg" stands for the SVG namespace.
std::vector<xmlNode*> selectionne(const Document& d, const std::string& xpath);

// The attribute nom of n, or empty when n has none.
std::string attribut(const xmlNode* n, const char* nom);

// All the text inside n.
std::string texte(const xmlNode* n);

}  // namespace Soutien
