/*
 * Binds the mailer factory to the libcurl-backed SMTP sender.
 */
#include "nfe/mail/mailer.h"

#include "nfe/mail/smtp_mailer.h"

namespace trevolan {

std::unique_ptr<IvlxMailerX> CovlxMailerX::Create() { return std::make_unique<SmtpMailer>(); }

}  // namespace trevolan
