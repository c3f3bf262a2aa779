;name w31
;assert 1
 dat 0, 0
