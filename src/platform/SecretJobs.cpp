#include "platform/SecretJobs.h"

#include <QRunnable>

SecretJobs::SecretJobs()
{
    // One thread keeps the jobs in order: a later write never lands before an earlier one.
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
}

SecretJobs::~SecretJobs()
{
    pool.waitForDone();
}

void SecretJobs::run(std::function<void()> job)
{
    pool.start(std::move(job));
}

bool SecretJobs::waitForDone(int milliseconds)
{
    return pool.waitForDone(milliseconds);
}
