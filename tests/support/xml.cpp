/*
 * Parses text with libxml2 into a Document that owns the tree, then finds nodes in it by XPath and
 * copies their attributes and text into strings. The nodes returned by selectionne point into that
 * tree, so they are valid only while the Document lives. During a parse, libxml2's generic error
 * function writes into the Document being filled; it is reset before returning, so that it never
 * points to a destroyed string.
 */
#include "tests/support/xml.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace Soutien {

namespace {

// Collects the parser's messages into the string given as context.
void note(void* contexte, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char tampon[512];
  // A message longer than 511 characters is cut; pieces are appended in the order they come.
  std::vsnprintf(tampon, sizeof tampon, format, args);
  va_end(args);
  *static_cast<std::string*>(contexte) += tampon;
}

}  // namespace

Document lit_xml(std::string_view texte) {
  Document d;
  xmlSetGenericErrorFunc(&d.erreurs, note);
  xmlDoc* doc = xmlReadMemory(texte.data(), static_cast<int>(texte.size()), "image.svg", "UTF-8",
                              XML_PARSE_NONET);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  // Any message at all rejects the document, even when libxml2 returned a tree; that tree is freed
  // here since d never took it.
  if (doc != nullptr && d.erreurs.empty())
    d.doc.reset(doc);
  else if (doc != nullptr)
    xmlFreeDoc(doc);
  return d;
}

Document lit_html(std::string_view texte) {
  Document d;
  xmlSetGenericErrorFunc(&d.erreurs, note);
  d.doc.reset(htmlReadMemory(texte.data(), static_cast<int>(texte.size()), "page.html", "UTF-8",
                             HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return d;
}

std::vector<xmlNode*> selectionne(const Document& d, const std::string& xpath) {
  if (!d) throw std::runtime_error("selectionne: no document");
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> ctx(xmlXPathNewContext(d.doc.get()),
                                                                   xmlXPathFreeContext);
  xmlXPathRegisterNs(ctx.get(), BAD_CAST "svg", BAD_CAST "http://www.w3.org/2000/svg");
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObject*)> r(
      xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get()), xmlXPathFreeObject);
  if (!r) throw std::runtime_error("selectionne: bad XPath " + xpath);
  std::vector<xmlNode*> noeuds;
  // The set may be null when nothing matches, and an expression that yields a number or a string
  // has none: both give an empty list.
  if (r->nodesetval != nullptr)
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) noeuds.push_back(r->nodesetval->nodeTab[i]);
  return noeuds;
}

std::string attribut(const xmlNode* n, const char* nom) {
  // libxml2 returns a copy that the caller must free. An attribute present but empty gives the
  // same result as a missing one.
  xmlChar* v = xmlGetProp(n, BAD_CAST nom);
  if (v == nullptr) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

std::string texte(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  if (v == nullptr) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

}  // namespace Soutien
