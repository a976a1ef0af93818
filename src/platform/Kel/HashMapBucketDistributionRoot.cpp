/*
 * Gives the entity that holds the bucket threshold its descriptor and reflection.
 */
#include "platform/Kel/HashMapBucketDistributionRoot.h"

#include "platform/Kel/Define.h"

KEL_DEFINE_TYPE(Kel::HashMapBucketDistributionRoot);
