# acl tests
