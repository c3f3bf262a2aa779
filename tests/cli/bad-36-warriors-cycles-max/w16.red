;name w16
;assert 1
 dat 0, 0
