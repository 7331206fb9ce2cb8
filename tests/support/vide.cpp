// Keeps the support library non-empty while it has no helper of its own.
namespace longemur_test_support {
int lien = 0;
}
